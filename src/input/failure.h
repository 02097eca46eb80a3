#pragma once
#include "velmora/failure.h"
