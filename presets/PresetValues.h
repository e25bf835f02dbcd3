#pragma once

#include <string>
#include <utility>
#include <vector>

// One (parameter id, plain value) pair of a factory program. Ids of the form "b<n>step<k>"
// name no parameter: they set step k of band n's own motion pattern.
using PresetValue = std::pair<std::string, float>;

// A program's ordered list of pairs; loading applies them in list order.
using PresetValues = std::vector<PresetValue>;
