/*
 * Spawns into a world what a checked FMapFile describes: the terrain first, then water bodies,
 * navigation volumes and other actors. LoadMap reads the file and names the world,
 * SpawnMapContents hands both to an FMapSpawner, and its Run walks the sections. Bad content does
 * not stop a load: it is reported through Warn, which counts it, and the terrain, entry or value
 * concerned is skipped or replaced by a default. Actors are spawned deferred, filled with what the
 * map sets and then finished. The terrain and the entries share one set of names, UsedNames.
 */
#include "Engine/Assets/MapLoader.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Assets/JsonText.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/MapFile.h"
#include "Engine/Assets/NavMeshBoundsVolume.h"
#include "Engine/Assets/WaterBody.h"
#include "Engine/World/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace
{
	using FJson = nlohmann::json;

	// Serves one Run for one map: the counters and UsedNames are never reset, and Map is kept by
	// reference, so it must outlive the spawner.
	class FMapSpawner
	{
	public:
		FMapSpawner(UWorld* InWorld, const FMapFile& InMap) : World(InWorld), Map(InMap) {}

		// Returns the number of warnings. The order matters for names: whoever claims one first
		// keeps it, so the terrain goes before water bodies, those before navigation volumes, and
		// other actors come last.
		int32 Run()
		{
			const FJson& Root = Map.GetRoot();
			static const char* const KnownKeys[] = {"GameMode", "Description", "Terrain", "WaterBodies", "NavigationBounds", "Actors"};
			for (auto It = Root.begin(); It != Root.end(); ++It)
			{
				const bool bKnown = std::any_of(std::begin(KnownKeys), std::end(KnownKeys), [&](const char* K) { return It.key() == K; });
				if (!bKnown) Warn(Printf("unknown entry '%s' ignored", It.key().c_str()));
			}
			if (Root.contains("GameMode") && !Root.at("GameMode").is_string())
				Warn(Printf("GameMode is %s, not a class name", JsonText::DescribeType(Root.at("GameMode"))));
			if (Root.contains("Terrain")) SpawnTerrain(Root.at("Terrain"));
			SpawnSection(Root, "WaterBodies", AWaterBody::StaticClass());
			SpawnSection(Root, "NavigationBounds", ANavMeshBoundsVolume::StaticClass());
			SpawnSection(Root, "Actors", nullptr);
			VORN_LOG(LogAssets, Log, "Map %s loaded from %s: %d actors spawned, %d problems", Map.GetMapName().c_str(), Map.GetFilename().c_str(),
				NumSpawned, NumProblems);
			return NumProblems;
		}

	private:
		void Warn(const FString& Problem)
		{
			++NumProblems;
			VORN_LOG(LogAssets, Warning, "Map %s (%s): %s", Map.GetMapName().c_str(), Map.GetFilename().c_str(), Problem.c_str());
		}

		// Terrain -----------------------------------------------------------------------------------------

		static bool ReadXY(const FJson& Value, double& OutX, double& OutY, FString& OutError)
		{
			if (!Value.is_array() || Value.size() != 2)
			{
				OutError = "expected [X, Y]";
				return false;
			}
			return JsonText::ReadNumber(Value.at(0), OutX, OutError) && JsonText::ReadNumber(Value.at(1), OutY, OutError);
		}

		// Reads Columns or Rows. The least is 2 because cells lie between vertices: 2 columns of
		// vertices give one column of cells. 64.0 is refused like 64.5, as a number written with a
		// decimal point parses as floating point.
		static bool ReadCount(const FJson& Terrain, const char* Key, int32& Out, FString& OutError)
		{
			if (!Terrain.contains(Key) || !Terrain.at(Key).is_number_integer())
			{
				OutError = Printf("%s must be a whole number", Key);
				return false;
			}
			// Read as written: 18446744073709551615 is no -1.
			const FJson& Value = Terrain.at(Key);
			constexpr int64 Most = FHeightField::MaxColumns;
			const bool bInRange = Value.is_number_unsigned() ? Value.get<uint64>() >= 2 && Value.get<uint64>() <= static_cast<uint64>(Most)
															 : Value.get<int64>() >= 2 && Value.get<int64>() <= Most;
			if (!bInRange)
			{
				OutError = Printf("%s must be 2..%lld, is %s", Key, static_cast<long long>(Most), JsonText::ToConfigText(Value).c_str());
				return false;
			}
			Out = static_cast<int32>(Value.get<int64>());
			return true;
		}

		// An empty FName tells the caller of failure; spaces around a name are dropped, and a name
		// of nothing but spaces counts as empty.
		static FName ReadMaterialName(const FJson& Value, FString& OutError)
		{
			if (!Value.is_string() || StringUtil::Trim(Value.get_ref<const FString&>()).empty())
			{
				OutError = "a material must be a non-empty name";
				return FName();
			}
			return FName(StringUtil::Trim(Value.get_ref<const FString&>()));
		}

		// The whole terrain is refused on its first problem: a half-read ground would mislead every query.
		bool ReadHeightField(const FJson& Terrain, FHeightField& Field, FString& Error)
		{
			if (!Terrain.is_object())
			{
				Error = Printf("is %s, not an object", JsonText::DescribeType(Terrain));
				return false;
			}
			static const char* const KnownKeys[] = {"Origin", "CellSize", "Columns", "Rows", "Heights", "Material", "CellMaterials", "Regions"};
			for (auto It = Terrain.begin(); It != Terrain.end(); ++It)
			{
				const bool bKnown = std::any_of(std::begin(KnownKeys), std::end(KnownKeys), [&](const char* K) { return It.key() == K; });
				if (!bKnown) Warn(Printf("Terrain: unknown key '%s' ignored", It.key().c_str()));
			}
			if (Terrain.contains("Origin") && !JsonText::ReadVector(Terrain.at("Origin"), Field.Origin, Error))
			{
				Error = "Origin: " + Error;
				return false;
			}
			if (!Terrain.contains("CellSize") || !JsonText::ReadNumber(Terrain.at("CellSize"), Field.CellSize, Error) || Field.CellSize <= 0.0)
			{
				Error = "CellSize must be a positive number";
				return false;
			}
			if (!ReadCount(Terrain, "Columns", Field.Columns, Error) || !ReadCount(Terrain, "Rows", Field.Rows, Error)) return false;
			// Bounded before any heights are stored, as a file without Heights can ask for a large
			// grid in a few characters. The product is formed in size_t, not int32.
			const size_t NumVertices = static_cast<size_t>(Field.Columns) * Field.Rows;
			if (NumVertices > static_cast<size_t>(FHeightField::MaxVertices))
			{
				Error = Printf("%d x %d vertices is more than %d", Field.Columns, Field.Rows, FHeightField::MaxVertices);
				return false;
			}
			// Heights may be left out for flat ground, filled with zeros. When given, the count
			// must match exactly: 3 columns by 2 rows take 6 numbers, and 5 or 7 are refused.
			if (Terrain.contains("Heights"))
			{
				const FJson& Heights = Terrain.at("Heights");
				if (!Heights.is_array() || Heights.size() != NumVertices)
				{
					Error = Printf("Heights must be an array of %zu numbers (Columns x Rows)", NumVertices);
					return false;
				}
				Field.Heights.reserve(NumVertices);
				for (const FJson& H : Heights)
				{
					double Value = 0;
					if (!JsonText::ReadNumber(H, Value, Error))
					{
						// The number of heights stored so far is also the index of the failing
						// one.
						Error = Printf("Heights[%zu]: %s", Field.Heights.size(), Error.c_str());
						return false;
					}
					Field.Heights.push_back(static_cast<float>(Value));
				}
			}
			else
				Field.Heights.assign(NumVertices, 0.f);

			if (Terrain.contains("Material"))
			{
				Field.DefaultMaterial = ReadMaterialName(Terrain.at("Material"), Error);
				if (Field.DefaultMaterial.IsNone()) return false;
			}
			// Must follow Columns and Rows, from which the number of cells is worked out.
			if (Terrain.contains("CellMaterials") && !ReadCellMaterials(Terrain.at("CellMaterials"), Field, Error)) return false;
			if (Terrain.contains("Regions") && !ReadRegions(Terrain.at("Regions"), Field, Error)) return false;
			return Field.IsValid(&Error);
		}

		static bool ReadCellMaterials(const FJson& Value, FHeightField& Field, FString& Error)
		{
			if (!Value.is_object() || !Value.contains("Names") || !Value.contains("Cells") || !Value.at("Names").is_array() ||
				!Value.at("Cells").is_array())
			{
				Error = "CellMaterials must be {\"Names\": [...], \"Cells\": [...]}";
				return false;
			}
			const FJson& Names = Value.at("Names");
			// At most 256, as an index into Names is stored in a uint8 (0..255).
			if (Names.empty() || Names.size() > 256)
			{
				Error = "CellMaterials: Names must hold 1..256 names";
				return false;
			}
			// Kept in file order, duplicates included, since Cells refers to them by position.
			for (const FJson& Name : Names)
			{
				const FName Material = ReadMaterialName(Name, Error);
				if (Material.IsNone()) return false;
				Field.CellMaterialNames.push_back(Material);
			}
			// Cells are one fewer than vertices each way: 3 columns by 2 rows make 2 x 1 = 2
			// cells.
			const size_t NumCells = static_cast<size_t>(Field.Columns - 1) * (Field.Rows - 1);
			const FJson& Cells = Value.at("Cells");
			if (Cells.size() != NumCells)
			{
				Error = Printf("CellMaterials: Cells must hold %zu indices (one per cell), holds %zu", NumCells, Cells.size());
				return false;
			}
			Field.CellMaterials.reserve(NumCells);
			for (const FJson& Cell : Cells)
			{
				// 18446744073709551615 reads as -1 through int64 and is refused as negative; what
				// passes is at most 255 and fits the uint8 below.
				if (!Cell.is_number_integer() || Cell.get<int64>() < 0 || Cell.get<int64>() >= static_cast<int64>(Names.size()))
				{
					Error = Printf("CellMaterials: Cells[%zu] is not an index into Names", Field.CellMaterials.size());
					return false;
				}
				Field.CellMaterials.push_back(static_cast<uint8>(Cell.get<int64>()));
			}
			return true;
		}

		static bool ReadRegions(const FJson& Value, FHeightField& Field, FString& Error)
		{
			if (!Value.is_array())
			{
				Error = "Regions must be an array";
				return false;
			}
			for (size_t Index = 0; Index < Value.size(); ++Index)
			{
				const FJson& Entry = Value.at(Index);
				FHeightFieldMaterialRegion Region;
				if (!Entry.is_object() || !Entry.contains("Material") || !Entry.contains("Min") || !Entry.contains("Max"))
				{
					Error = Printf("Regions[%zu] must be {\"Material\", \"Min\": [X, Y], \"Max\": [X, Y]}", Index);
					return false;
				}
				Region.Material = ReadMaterialName(Entry.at("Material"), Error);
				if (Region.Material.IsNone() || !ReadXY(Entry.at("Min"), Region.MinX, Region.MinY, Error) ||
					!ReadXY(Entry.at("Max"), Region.MaxX, Region.MaxY, Error))
				{
					Error = Printf("Regions[%zu]: %s", Index, Error.c_str());
					return false;
				}
				if (Region.MinX > Region.MaxX || Region.MinY > Region.MaxY)
				{
					Error = Printf("Regions[%zu]: Min is beyond Max", Index);
					return false;
				}
				Field.Regions.push_back(Region);
			}
			return true;
		}

		// The terrain is read in full before an actor is spawned, so a refused one leaves no empty
		// landscape in the world.
		void SpawnTerrain(const FJson& Terrain)
		{
			FHeightField Field;
			FString Error;
			if (!ReadHeightField(Terrain, Field, Error))
			{
				Warn("Terrain not loaded: " + Error);
				return;
			}
			FActorSpawnParameters Parameters;
			// Nothing has claimed a name yet, as Run calls this first; a later entry named
			// Landscape gets a generated name.
			Parameters.Name = UsedNames.insert(FName("Landscape")).second ? FName("Landscape") : FName();
			// Deferred so the height field is in place before FinishSpawning; finishing first
			// would leave the actor to start with an empty one.
			Parameters.bDeferConstruction = true;
			ALandscape* Landscape = World->SpawnActor<ALandscape>(FTransform::Identity, Parameters);
			if (!Landscape)
			{
				Warn("Terrain: the landscape actor could not be spawned");
				return;
			}
			Landscape->SetHeightField(std::move(Field));
			Landscape->FinishSpawning(FTransform::Identity);
			++NumSpawned;
		}

		// Placed actors ------------------------------------------------------------------------------------

		void SpawnSection(const FJson& Root, const char* Section, UClass* DefaultClass)
		{
			if (!Root.contains(Section)) return;
			const FJson& Entries = Root.at(Section);
			if (!Entries.is_array())
			{
				Warn(Printf("%s is %s, not an array", Section, JsonText::DescribeType(Entries)));
				return;
			}
			for (size_t Index = 0; Index < Entries.size(); ++Index) SpawnEntry(Entries.at(Index), Section, Index, DefaultClass);
		}

		// Null means the entry is skipped, its warning already given. Without Class the section's
		// default is used, which exists for water bodies and navigation volumes.
		UClass* ResolveClass(const FJson& Entry, UClass* DefaultClass, const FString& Label)
		{
			if (!Entry.contains("Class"))
			{
				if (!DefaultClass) Warn(Label + ": no Class");
				return DefaultClass;
			}
			if (!Entry.at("Class").is_string())
			{
				Warn(Printf("%s: Class is %s, not a class name", Label.c_str(), JsonText::DescribeType(Entry.at("Class"))));
				return nullptr;
			}
			const FString ClassName = Entry.at("Class").get<FString>();
			UClass* Class = UClass::FindClass(ClassName);
			if (!Class)
			{
				Warn(Printf("%s: unknown class '%s'", Label.c_str(), ClassName.c_str()));
				return nullptr;
			}
			// A section with a default takes that class or a subclass; Actors takes any AActor.
			// The name may belong to a class that is no actor, and this check keeps it from being
			// spawned.
			const UClass* Required = DefaultClass ? DefaultClass : AActor::StaticClass();
			if (!Class->IsChildOf(Required))
			{
				Warn(Printf("%s: class '%s' is not a %s", Label.c_str(), ClassName.c_str(), Required->GetName().c_str()));
				return nullptr;
			}
			if (Class->IsAbstract())
			{
				Warn(Printf("%s: class '%s' is abstract", Label.c_str(), ClassName.c_str()));
				return nullptr;
			}
			return Class;
		}

		// A bad part costs only itself: its default stands and the others still apply.
		// OutBoundsExtent is written only when bOutHasBounds ends up true.
		FTransform ReadTransform(const FJson& Entry, const FString& Label, bool bIsBounds, FVector& OutBoundsExtent, bool& bOutHasBounds)
		{
			FVector Location = FVector::ZeroVector;
			FRotator Rotation = FRotator::ZeroRotator;
			FVector Scale(1, 1, 1);
			FString Error;
			if (Entry.contains("Location") && !JsonText::ReadVector(Entry.at("Location"), Location, Error))
				Warn(Printf("%s: bad Location (%s); the origin is used", Label.c_str(), Error.c_str()));
			if (Entry.contains("Rotation") && !JsonText::ReadRotator(Entry.at("Rotation"), Rotation, Error))
				Warn(Printf("%s: bad Rotation (%s); no rotation is used", Label.c_str(), Error.c_str()));
			// Scale starts at 1 and missing fields keep that: {"Z": 2} gives (1, 1, 2), and a
			// single 2 gives (2, 2, 2).
			if (Entry.contains("Scale") && !JsonText::ReadVector(Entry.at("Scale"), Scale, Error, true))
				Warn(Printf("%s: bad Scale (%s); scale 1 is used", Label.c_str(), Error.c_str()));

			bOutHasBounds = false;
			if (bIsBounds && (Entry.contains("Min") || Entry.contains("Max")))
			{
				FVector Min, Max;
				if (!Entry.contains("Min") || !Entry.contains("Max") || !JsonText::ReadVector(Entry.at("Min"), Min, Error) ||
					!JsonText::ReadVector(Entry.at("Max"), Max, Error) || Min.X > Max.X || Min.Y > Max.Y || Min.Z > Max.Z)
					Warn(Printf("%s: bad Min/Max (both [X, Y, Z], Min below Max); the volume keeps its own box", Label.c_str()));
				else
				{
					if (Entry.contains("Location")) Warn(Printf("%s: Location ignored, Min/Max place the volume", Label.c_str()));
					// Min [0, 0, 0] and Max [400, 200, 100] give the centre (200, 100, 50) and the
					// half size (200, 100, 50). Rotation and Scale are reset, as either could move
					// the box's sides off Min and Max.
					Location = (Min + Max) * 0.5;
					OutBoundsExtent = (Max - Min) * 0.5;
					Rotation = FRotator::ZeroRotator;
					Scale = FVector(1, 1, 1);
					bOutHasBounds = true;
				}
			}
			return FTransform(Rotation, Location, Scale);
		}

		void SpawnEntry(const FJson& Entry, const char* Section, size_t Index, UClass* DefaultClass)
		{
			FString Label = Printf("%s[%zu]", Section, Index);
			if (!Entry.is_object())
			{
				Warn(Printf("%s: entry is %s, not an object", Label.c_str(), JsonText::DescribeType(Entry)));
				return;
			}
			FName Name;
			if (Entry.contains("Name"))
			{
				const FJson& NameValue = Entry.at("Name");
				const FString Text = NameValue.is_string() ? StringUtil::Trim(NameValue.get_ref<const FString&>()) : FString();
				if (Text.empty())
					Warn(Label + ": Name must be a non-empty string; a generated name is used");
				else
				{
					Label += " '" + Text + "'";
					Name = FName(Text);
				}
			}
			// Decided by the section, not by the entry's class: a navigation volume listed under
			// Actors has its Min and Max ignored.
			const bool bIsBounds = DefaultClass == ANavMeshBoundsVolume::StaticClass();
			static const char* const KnownKeys[] = {"Class", "Name", "Location", "Rotation", "Scale", "Tags", "Properties", "Min", "Max"};
			for (auto It = Entry.begin(); It != Entry.end(); ++It)
			{
				const bool bBoundsKey = It.key() == "Min" || It.key() == "Max";
				const bool bKnown = std::any_of(std::begin(KnownKeys), std::end(KnownKeys), [&](const char* K) { return It.key() == K; });
				if (!bKnown || (bBoundsKey && !bIsBounds)) Warn(Printf("%s: unknown key '%s' ignored", Label.c_str(), It.key().c_str()));
			}

			UClass* Class = ResolveClass(Entry, DefaultClass, Label);
			if (!Class) return;
			// Claimed only once the class is known, so an entry skipped for its class leaves its
			// name to a later one. The first user keeps the name; the second still goes on to be
			// spawned, without it.
			if (Name.IsValid() && !UsedNames.insert(Name).second)
			{
				Warn(Printf("%s: the name is already used in this map; a generated name is used", Label.c_str()));
				Name = FName();
			}

			FVector BoundsExtent;
			bool bHasBounds = false;
			const FTransform Transform = ReadTransform(Entry, Label, bIsBounds, BoundsExtent, bHasBounds);

			FActorSpawnParameters Parameters;
			Parameters.Name = Name;
			Parameters.bDeferConstruction = true;
			AActor* Actor = World->SpawnActor(Class, Transform, Parameters);
			if (!Actor)
			{
				Warn(Printf("%s: class '%s' could not be spawned", Label.c_str(), Class->GetName().c_str()));
				return;
			}
			if (bHasBounds)
				if (AVolume* Volume = Cast<AVolume>(Actor)) Volume->BoxExtent = BoundsExtent;

			if (Entry.contains("Tags")) ReadTags(Entry.at("Tags"), *Actor, Label);
			// Applied after the box and the tags, so a value given here for the same field
			// replaces theirs.
			if (Entry.contains("Properties"))
			{
				TArray<FString> Problems;
				JsonText::SetObjectFields(Actor, Entry.at("Properties"), Problems);
				for (const FString& Problem : Problems) Warn(Label + ": " + Problem);
			}
			Actor->FinishSpawning(Transform);
			// The actor may no longer be valid once finished, for instance when it was destroyed
			// on the way; then it is not counted.
			if (IsValid(Actor)) ++NumSpawned;
		}

		// Adds to the tags the actor already has. A bad tag is skipped alone, and a repeated one
		// is added once.
		void ReadTags(const FJson& Tags, AActor& Actor, const FString& Label)
		{
			if (!Tags.is_array())
			{
				Warn(Printf("%s: Tags is %s, not an array of names", Label.c_str(), JsonText::DescribeType(Tags)));
				return;
			}
			for (const FJson& Tag : Tags)
			{
				const FString Text = Tag.is_string() ? StringUtil::Trim(Tag.get_ref<const FString&>()) : FString();
				if (Text.empty())
				{
					Warn(Printf("%s: a tag is %s, not a non-empty name", Label.c_str(), JsonText::DescribeType(Tag)));
					continue;
				}
				if (!Actor.ActorHasTag(FName(Text))) Actor.Tags.push_back(FName(Text));
			}
		}

		UWorld* World;
		const FMapFile& Map;
		TSet<FName> UsedNames;
		int32 NumProblems = 0;
		int32 NumSpawned = 0;
	};
}

// 0 stands for no problems and also for nothing done, when World is null or the map is not loaded.
int32 FMapLoader::SpawnMapContents(UWorld* World, const FMapFile& Map)
{
	if (!World || !Map.IsLoaded()) return 0;
	return FMapSpawner(World, Map).Run();
}

// False means the world was not touched and OutNumProblems was not written. True means the file
// was read and passed FMapFile's checks; content may still have been skipped, which the number of
// problems tells.
bool FMapLoader::LoadMap(UWorld* World, std::string_view MapName, int32* OutNumProblems)
{
	FMapFile Map;
	if (!World || !Map.Load(MapName)) return false;
	// Set before the contents are spawned, so the name is there while actors finish spawning.
	World->SetMapName(Map.GetMapName());
	const int32 Problems = SpawnMapContents(World, Map);
	if (OutNumProblems) *OutNumProblems = Problems;
	return true;
}
