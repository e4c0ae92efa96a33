#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Model/Poi.h"
#include "app/Search/ZVSearchInputViewController.h"
#include "app/Search/ZVSearchViewController.h"
#include "app/Search/ZVVoiceRecognizer.h"
