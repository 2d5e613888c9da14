#pragma once
// The rule lives in core, so the race screens show server names the same way.
#include "core/ShownText.h"
