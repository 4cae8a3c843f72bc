#include "WorkAssociation.h"
