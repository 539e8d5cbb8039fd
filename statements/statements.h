#pragma once
// What the statements layer offers: the three statement forms with their fields and rules, the
// facsimile pages drawn on the printing canvas, and the mailer setups.
#include "statements/facsimile.h"
#include "statements/pricelines.h"
#include "statements/setups.h"
#include "statements/statementforms.h"
