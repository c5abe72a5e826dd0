#pragma once
// The AI controller that possesses every unit when it is placed or spawned.
#include "Engine/Framework/AIController.h"

class AVornAIController : public AAIController
{
	VORN_CLASS(AVornAIController, AAIController)

public:
	AVornAIController();
};
