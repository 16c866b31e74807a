/*
 * Declares ViewValue without including the model header it is computed from.
 */
#pragma once

int ViewValue();
