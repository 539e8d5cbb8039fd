#pragma once
// What the presort engine offers the other subsystems.
#include "presort/contentid.h"
#include "presort/jobtables.h"
#include "presort/referencetables.h"
#include "presort/zones.h"
