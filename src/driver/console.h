#pragma once
// The console report's frame now lives with the rest of the report.
#include "report/console_report.h"
