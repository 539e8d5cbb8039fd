#pragma once
// What the platform layer offers the subsystems.
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/webpages.h"
