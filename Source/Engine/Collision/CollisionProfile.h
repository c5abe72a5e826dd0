#pragma once
// Named collision setups a primitive takes with SetCollisionProfileName: whether it collides, the object
// type it is seen as and its response to each channel. An unknown name changes nothing but the name.
#include "Engine/Collision/CollisionTypes.h"
#include "Engine/Core/Name.h"
#include "Engine/World/Components/PrimitiveComponent.h"

struct FCollisionResponseTemplate
{
	FName Name;
	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
	ECollisionChannel ObjectType = ECC_WorldStatic;
	FCollisionResponseContainer ResponseToChannels;
};

class UCollisionProfile
{
public:
	static const FName NoCollision_ProfileName;
	static const FName BlockAll_ProfileName;
	static const FName BlockAllDynamic_ProfileName;
	static const FName OverlapAll_ProfileName;
	static const FName OverlapAllDynamic_ProfileName;
	static const FName IgnoreOnlyPawn_ProfileName;
	static const FName OverlapOnlyPawn_ProfileName;
	static const FName Pawn_ProfileName;
	static const FName Spectator_ProfileName;
	static const FName CharacterMesh_ProfileName;
	static const FName PhysicsActor_ProfileName;
	static const FName Vehicle_ProfileName;
	static const FName InvisibleWall_ProfileName;
	static const FName InvisibleWallDynamic_ProfileName;
	static const FName Trigger_ProfileName;
	static const FName Ragdoll_ProfileName;
	static const FName UI_ProfileName;
	static const FName CustomCollisionProfileName;

	// False (OutTemplate untouched) for a name that is not a profile.
	static bool GetProfileTemplate(FName ProfileName, FCollisionResponseTemplate& OutTemplate);
	static const TArray<FCollisionResponseTemplate>& GetProfiles();
};
