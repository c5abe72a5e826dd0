/*
 * Holds the built-in collision presets and finds them by name. Each preset pairs a query/physics
 * mode and an object channel with a response to every channel. The table is built by the first
 * call to GetProfiles and then shared by later callers; GetProfileTemplate searches it and hands
 * back a copy, so a caller can change its result without altering the preset.
 */
#include "Engine/Collision/CollisionProfile.h"

const FName UCollisionProfile::NoCollision_ProfileName("NoCollision");
const FName UCollisionProfile::BlockAll_ProfileName("BlockAll");
const FName UCollisionProfile::BlockAllDynamic_ProfileName("BlockAllDynamic");
const FName UCollisionProfile::OverlapAll_ProfileName("OverlapAll");
const FName UCollisionProfile::OverlapAllDynamic_ProfileName("OverlapAllDynamic");
const FName UCollisionProfile::IgnoreOnlyPawn_ProfileName("IgnoreOnlyPawn");
const FName UCollisionProfile::OverlapOnlyPawn_ProfileName("OverlapOnlyPawn");
const FName UCollisionProfile::Pawn_ProfileName("Pawn");
const FName UCollisionProfile::Spectator_ProfileName("Spectator");
const FName UCollisionProfile::CharacterMesh_ProfileName("CharacterMesh");
const FName UCollisionProfile::PhysicsActor_ProfileName("PhysicsActor");
const FName UCollisionProfile::Vehicle_ProfileName("Vehicle");
const FName UCollisionProfile::InvisibleWall_ProfileName("InvisibleWall");
const FName UCollisionProfile::InvisibleWallDynamic_ProfileName("InvisibleWallDynamic");
const FName UCollisionProfile::Trigger_ProfileName("Trigger");
const FName UCollisionProfile::Ragdoll_ProfileName("Ragdoll");
const FName UCollisionProfile::UI_ProfileName("UI");
// Has no row in the table below, so GetProfileTemplate returns false for it and the caller keeps
// the settings it already had in its template.
const FName UCollisionProfile::CustomCollisionProfileName("Custom");

namespace
{
	// Builds one row from a default response plus the channels that differ from it. For
	// "Spectator" the default is ECR_Ignore and the one override sets ECC_WorldStatic to
	// ECR_Block, so it is stopped by static world objects and ignores the rest.
	FCollisionResponseTemplate Make(const char* Name, ECollisionEnabled::Type Enabled, ECollisionChannel ObjectType,
		ECollisionResponse Default, std::initializer_list<std::pair<ECollisionChannel, ECollisionResponse>> Overrides = {})
	{
		FCollisionResponseTemplate Template;
		Template.Name = FName(Name);
		Template.CollisionEnabled = Enabled;
		Template.ObjectType = ObjectType;
		// The default must go in before the overrides, since it writes all channels and would wipe
		// out any exception set earlier.
		Template.ResponseToChannels.SetAllChannels(Default);
		for (const auto& [Channel, Response] : Overrides) Template.ResponseToChannels.SetResponse(Channel, Response);
		return Template;
	}
}

const TArray<FCollisionResponseTemplate>& UCollisionProfile::GetProfiles()
{
	using namespace ECollisionEnabled;
	// A function-local static is initialised once, even when threads race to the first call, and
	// the returned reference stays valid until program exit. The rows spell their names as
	// literals, so building them does not depend on the FName constants above being constructed
	// already. A renamed preset must therefore be changed in both places.
	static const TArray<FCollisionResponseTemplate> Profiles = {
		Make("NoCollision", NoCollision, ECC_WorldStatic, ECR_Ignore),
		Make("BlockAll", QueryAndPhysics, ECC_WorldStatic, ECR_Block),
		Make("OverlapAll", QueryOnly, ECC_WorldStatic, ECR_Overlap),
		Make("BlockAllDynamic", QueryAndPhysics, ECC_WorldDynamic, ECR_Block),
		Make("OverlapAllDynamic", QueryOnly, ECC_WorldDynamic, ECR_Overlap),
		Make("IgnoreOnlyPawn", QueryOnly, ECC_WorldDynamic, ECR_Block, {{ECC_Pawn, ECR_Ignore}, {ECC_Vehicle, ECR_Ignore}}),
		Make("OverlapOnlyPawn", QueryOnly, ECC_WorldDynamic, ECR_Ignore, {{ECC_Pawn, ECR_Overlap}, {ECC_Vehicle, ECR_Overlap}, {ECC_Camera, ECR_Overlap}}),
		// Pawns do not stop the visibility channel unless their class says so.
		Make("Pawn", QueryAndPhysics, ECC_Pawn, ECR_Block, {{ECC_Visibility, ECR_Ignore}}),
		Make("Spectator", QueryOnly, ECC_Pawn, ECR_Ignore, {{ECC_WorldStatic, ECR_Block}}),
		Make("CharacterMesh", QueryOnly, ECC_Pawn, ECR_Block, {{ECC_Pawn, ECR_Ignore}, {ECC_Vehicle, ECR_Ignore}, {ECC_Visibility, ECR_Ignore}}),
		Make("PhysicsActor", QueryAndPhysics, ECC_PhysicsBody, ECR_Block),
		Make("Vehicle", QueryAndPhysics, ECC_Vehicle, ECR_Block),
		Make("InvisibleWall", QueryAndPhysics, ECC_WorldStatic, ECR_Block, {{ECC_Visibility, ECR_Ignore}}),
		Make("InvisibleWallDynamic", QueryAndPhysics, ECC_WorldDynamic, ECR_Block, {{ECC_Visibility, ECR_Ignore}}),
		Make("Trigger", QueryOnly, ECC_WorldDynamic, ECR_Overlap, {{ECC_Visibility, ECR_Ignore}}),
		Make("Ragdoll", QueryAndPhysics, ECC_PhysicsBody, ECR_Block, {{ECC_Pawn, ECR_Ignore}, {ECC_Visibility, ECR_Ignore}}),
		Make("UI", QueryOnly, ECC_WorldDynamic, ECR_Overlap, {{ECC_Visibility, ECR_Block}}),
	};
	return Profiles;
}

bool UCollisionProfile::GetProfileTemplate(FName ProfileName, FCollisionResponseTemplate& OutTemplate)
{
	// A linear scan that stops at the first match, so a second row with the same name would never
	// be reached.
	for (const FCollisionResponseTemplate& Template : GetProfiles())
		if (Template.Name == ProfileName)
		{
			OutTemplate = Template;
			return true;
		}
	// OutTemplate is left untouched for an unknown name, so check the result before relying on it.
	return false;
}
