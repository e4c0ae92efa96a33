#pragma once

// Whether the application may locate the user: services on and, on systems newer than 4.2,
// the application authorised.
bool locationServicesEnabledForApplication();
