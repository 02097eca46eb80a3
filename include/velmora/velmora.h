#pragma once
// Everything a program needs to run the correction: the records, the readers
// of the genome and the annotation, and the one call.

#include "velmora/correction.h"
#include "velmora/io.h"
