#pragma once
// What the application shell offers the other subsystems.
#include "app/mailcategory.h"
#include "app/progress.h"
#include "app/pricetables.h"
#include "app/settings.h"
#include "app/startup.h"
