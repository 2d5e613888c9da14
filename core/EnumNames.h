#pragma once
#include "platform/EnumNames.h"
