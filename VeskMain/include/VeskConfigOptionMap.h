#ifndef VESK_CONFIG_OPTION_MAP_H
#define VESK_CONFIG_OPTION_MAP_H

#include "VeskPrerequisites.h"

namespace Vesk {

/// One configuration option of a render system: its name, value and the values it offers.
struct _ConfigOption
{
    String name;
    String currentValue;
    StringVector possibleValues;
    bool immutable;

    _ConfigOption() : immutable(false) {}
};
typedef _ConfigOption ConfigOption;

typedef std::map<String, ConfigOption> ConfigOptionMap;

}

#endif
