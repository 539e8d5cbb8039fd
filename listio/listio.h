#pragma once
// What the mailing list input and output offers the other subsystems: the list kinds and text
// formats, the column roles, the piece table with its reject list and counts, and the list reader.
#include "listio/columns.h"
#include "listio/listreader.h"
#include "listio/piecetable.h"
#include "listio/textlist.h"
