#pragma once
// What the application shell offers the other subsystems.
#include "app/commands.h"
#include "app/help.h"
#include "app/job.h"
#include "app/jobservices.h"
#include "app/shell.h"
#include "app/startup.h"
