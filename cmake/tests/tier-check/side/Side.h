/*
 * Declares SideValue; whoever includes model/Model.h gets this declaration too.
 */
#pragma once

int SideValue();
