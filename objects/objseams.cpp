/*
 * Answers 0 for the copy command without touching any object.
 */
#include "objects/objseams.h"

int copyobject_fn() { return 0; }
