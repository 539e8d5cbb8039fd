#pragma once
// What runs after the sort: the output driver, the list writers and the separate output file.
#include "output/outfile.h"
#include "output/textwriter.h"
