// The header's class needs its meta-object compiled with the library.
#include "ZorvApp/present/FlippedView.h"
