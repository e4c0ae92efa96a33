#pragma once

#include <string>

#include "app/Favourites/ZVEnrollViewController.h"
#include "app/Favourites/ZVLoginViewController.h"
#include "app/Favourites/ZVPasswordResetViewController.h"
#include "app/Kit/ZVPlaceholderViewController.h"

// The account and favourites screens of the URL map; they come with the account subsystem.
ZV_URL_PLACEHOLDER(ZVFavouritesViewController, "收藏夹");
