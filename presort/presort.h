#pragma once
// What the presort engine offers the other subsystems.
#include "presort/referencetables.h"
