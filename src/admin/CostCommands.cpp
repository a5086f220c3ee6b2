#include "admin/CostCommands.h"
