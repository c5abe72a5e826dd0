#pragma once
// The status glows of a unit on machines that render: the deploy glow when a life starts and the
// commander's level-up effect. It never changes gameplay state.
#include "Engine/Core/Math.h"
#include "Engine/World/ActorComponent.h"

class UVornStatusFXComponent : public UActorComponent
{
	VORN_CLASS(UVornStatusFXComponent, UActorComponent)

public:
	UVornStatusFXComponent();

	void PlayDeployFX(const FLinearColor& Colour, float Seconds);
	void PlayLevelUp();

	// What played last, for the effects that follow it and for tools.
	int32 DeployFXCount = 0;
	FLinearColor LastDeployColour;
	float LastDeploySeconds = 0.f;
	int32 LevelUpCount = 0;
};
