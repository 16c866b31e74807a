/*
 * Declares the lowest value, which ModelValue builds its sum on.
 */
#pragma once

int BaseValue();
