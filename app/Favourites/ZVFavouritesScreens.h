#pragma once

#include <string>

#include "app/Favourites/Screen/ZVFavouritesViewController.h"
#include "app/Kit/ZVPlaceholderViewController.h"

// The account screens of the URL map; they come with the account subsystem.
ZV_URL_PLACEHOLDER(ZVLoginViewController, "登录");
ZV_URL_PLACEHOLDER(ZVEnrollViewController, "注册");
ZV_URL_PLACEHOLDER(ZVVerifyCodeInputViewController, "验证码");
ZV_URL_PLACEHOLDER(ZVPasswordResetViewController, "重设密码");
ZV_URL_PLACEHOLDER(ZVThirdPartyLoginViewController, "第三方登录");
