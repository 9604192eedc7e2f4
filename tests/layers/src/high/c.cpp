#include "high/c.h"
#include "../low/b.h"
