#include "Korvandrel/Units/VornAIController.h"

VORN_IMPLEMENT_CLASS(AVornAIController)

AVornAIController::AVornAIController() = default;
