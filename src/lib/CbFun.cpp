#include "lib/CbFun.h"
