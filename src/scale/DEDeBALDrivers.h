#pragma once
// Which driver class a scale model selects. Models whose driver this build does not have,
// and numbers outside the enumeration, get the generic driver TDEDeBALClass.

#include <memory>

#include "scale/DEDeBALClass.h"
#include "scale/DEDeBALModelo.h"

namespace balvira {

// A new driver of `modelo` for the component `AOwner` (which resets its serial parameters).
std::unique_ptr<TDEDeBALClass> CriaDriver(TDEDeBALModelo modelo, TDEDeBAL& AOwner);

// Whether `modelo` has a driver of its own in this build (false: the generic one stands in).
bool TemDriverProprio(TDEDeBALModelo modelo);

}  // namespace balvira
