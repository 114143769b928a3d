// The exported C functions (filled in by the printer session work).
#include "ORL_MDL.h"
