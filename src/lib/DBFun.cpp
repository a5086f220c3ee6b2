#include "lib/DBFun.h"
