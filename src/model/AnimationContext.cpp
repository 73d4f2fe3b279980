/*
 * Keeps one current spring per thread; a scope saves the value it found and restores it on ending.
 */
#include "model/AnimationContext.h"

namespace {
thread_local std::optional<Spring> currentSpring;
}

AnimationContext::AnimationContext(std::optional<Spring> spring)
    : m_previous(currentSpring)
{
    currentSpring = spring;
}

AnimationContext::~AnimationContext()
{
    currentSpring = m_previous;
}

std::optional<Spring> AnimationContext::current()
{
    return currentSpring;
}
