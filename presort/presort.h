#pragma once
// What the presort engine offers the other subsystems.
#include "jobdata/jobtables.h"
#include "presort/balancing.h"
#include "presort/contentid.h"
#include "presort/jobfiles.h"
#include "presort/levels.h"
#include "presort/referencetables.h"
#include "presort/sortdriver.h"
#include "presort/sortresults.h"
#include "presort/zonechart.h"
#include "presort/zones.h"
