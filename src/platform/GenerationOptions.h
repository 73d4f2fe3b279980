#pragma once

#include <optional>

// Options of one generation. Unset values are left to the server.
struct GenerationOptions {
    std::optional<double> temperature;

    bool operator==(const GenerationOptions&) const = default;
};
