#pragma once

#include <string>

// The account and favourites screens of the URL map.
#include "app/Favourites/Screen/ZVFavouritesViewController.h"
#include "app/Favourites/ZVEnrollViewController.h"
#include "app/Favourites/ZVLoginViewController.h"
#include "app/Favourites/ZVPasswordResetViewController.h"
