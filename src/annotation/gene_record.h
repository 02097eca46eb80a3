#pragma once
#include "velmora/gene_record.h"
