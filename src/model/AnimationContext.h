#pragma once

#include "model/Spring.h"

#include <optional>

// Which animation the change being announced right now belongs to. An operation of the
// model that moves things makes its changes inside a scope naming its spring; the change
// signals are delivered synchronously, so a view reading current() in its slot animates
// with the same spring as every other view touched by that change. Outside any scope, or
// inside a scope made with no spring, changes are not animated.
//
//     AnimationContext animation(Spring { 0.5, 1.0 });
//     setSuggestions(found); // views animate with response 0.5, damping 1.0
//
// Scopes nest; each restores the one around it when it ends. GUI thread only.
class AnimationContext {
public:
    explicit AnimationContext(std::optional<Spring> spring);
    ~AnimationContext();
    AnimationContext(const AnimationContext&) = delete;
    AnimationContext& operator=(const AnimationContext&) = delete;

    // The spring of the innermost scope, none outside any scope.
    static std::optional<Spring> current();

private:
    std::optional<Spring> m_previous;
};
