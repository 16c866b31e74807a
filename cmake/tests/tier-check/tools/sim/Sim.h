/*
 * Declares the value shared by sim's main and ModelTest.
 */
#pragma once

int SimValue();
