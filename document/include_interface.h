// The include layer's interface, as the data section uses it.
#pragma once

#include "bulk/include.h"
