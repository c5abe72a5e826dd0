/*
 * Tests the object system: class lookup and casts, creation, default objects, weak and soft
 * handles, and garbage collection. The test classes write their construction and destruction into
 * LifeLog and ClassAnswers, and tests compare these with the exact order expected. Objects sit in
 * one table shared by all tests, so a test marks what it made and a collection then deletes it.
 * The ObjectLifetimeTest fixture collects before and after each of its tests, which keeps counts
 * and logs free of leftovers.
 */
#include "Engine/Object/Object.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <gtest/gtest.h>

namespace
{
	// What the test objects report about their lives, in order.
	TArray<FString>& LifeLog()
	{
		// A function-local static is built on first use, so the log exists whenever an object
		// first reports to it.
		static TArray<FString> Log;
		return Log;
	}
}

class UObjTestBase : public UObject
{
	VORN_CLASS(UObjTestBase, UObject)

public:
	UObjTestBase()
	{
		// Saved here because the outer must already be known while the constructor runs, not just
		// after NewObject returns.
		OuterSeenByConstructor = GetOuter();
		// For a UObjTestDerived this runs before the derived constructor, so the dynamic type is
		// still UObjTestBase and the entry should read "constructing no, no cast".
		if (ClassAskedAbout) ClassAnswers.push_back(FString("constructing ") + DescribeClassAnswers());
	}
	~UObjTestBase() override
	{
		LifeLog().push_back("~" + Tag);
		// The derived destructor has already finished here, so a UObjTestDerived must answer as
		// its base again.
		if (ClassAskedAbout) ClassAnswers.push_back(FString("destroying ") + DescribeClassAnswers());
	}
	void PostInitProperties() override
	{
		++PostInitCalls;
		// Copied so that a test can check the name was final by this point and did not change
		// later.
		NameSeenByPostInit = GetName();
	}
	void BeginDestroy() override
	{
		// Counted as well as logged, so that a repeated destruction request can be shown to call
		// this just once.
		++BeginDestroyCalls;
		LifeLog().push_back("BeginDestroy " + Tag);
	}

	FString Tag;
	UObject* OuterSeenByConstructor = nullptr;
	FString NameSeenByPostInit;
	int32 PostInitCalls = 0;
	int32 BeginDestroyCalls = 0;
	// While set, the constructor and the destructor record whether the object is of this class, and
	// whether a cast to the derived test class (the class asked about) takes it.
	static inline const UClass* ClassAskedAbout = nullptr;
	// Shared by all instances and not cleared by them, so a test has to empty it before each case.
	static inline TArray<FString> ClassAnswers;

private:
	// Defined further down because its body casts to UObjTestDerived, which must be a complete
	// type by then.
	FString DescribeClassAnswers();
};
VORN_IMPLEMENT_CLASS(UObjTestBase)

class UObjTestDerived : public UObjTestBase
{
	VORN_CLASS(UObjTestDerived, UObjTestBase)
};
VORN_IMPLEMENT_CLASS(UObjTestDerived)

FString UObjTestBase::DescribeClassAnswers()
{
	// IsA and Cast are asked separately, so an answer such as "yes, no cast" would show the two
	// disagreeing about the same object.
	return FString(IsA(ClassAskedAbout) ? "yes" : "no") + (Cast<UObjTestDerived>(this) ? ", cast" : ", no cast");
}

class UObjTestOther : public UObject
{
	VORN_CLASS(UObjTestOther, UObject)
};
VORN_IMPLEMENT_CLASS(UObjTestOther)

class UObjTestAbstract : public UObject
{
	VORN_CLASS(UObjTestAbstract, UObject)

public:
	// The pure virtual makes the class abstract in C++, so registering it must work for a type
	// that cannot be constructed.
	virtual void MustOverride() = 0;
};
VORN_IMPLEMENT_CLASS(UObjTestAbstract)

// Counts its constructions and records whether the default-object flag was already set in PostInitProperties.
class UObjTestSettings : public UObject
{
	VORN_CLASS(UObjTestSettings, UObject)

public:
	UObjTestSettings() { ++Constructions; }
	void PostInitProperties() override { bSawDefaultFlag = HasAnyFlags(RF_ClassDefaultObject); }

	static inline int32 Constructions = 0;
	bool bSawDefaultFlag = false;
};
VORN_IMPLEMENT_CLASS(UObjTestSettings)

// Stands in for a world: its subobjects find it through the outer chain.
class UObjTestWorldHolder : public UObject
{
	VORN_CLASS(UObjTestWorldHolder, UObject)

public:
	// The result serves only as an identity to compare. No UWorld lies behind it, so it must not
	// be dereferenced.
	UWorld* GetWorld() const override { return reinterpret_cast<UWorld*>(const_cast<UObjTestWorldHolder*>(this)); }
};
VORN_IMPLEMENT_CLASS(UObjTestWorldHolder)

namespace
{
	UObjTestBase* MakeBase(UObject* Outer, const char* Tag, UClass* Class = nullptr)
	{
		// A null Class makes a plain UObjTestBase. Another class must derive from UObjTestBase,
		// since NewObject returns null for an unrelated one and the next line writes through the
		// result.
		UObjTestBase* Object = NewObject<UObjTestBase>(Outer, Class);
		Object->Tag = Tag;
		return Object;
	}

	class ObjectLifetimeTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// Collecting comes first because destructors of leftover test objects write to the
			// log, which is emptied only afterwards.
			FUObjectArray::CollectGarbage();
			LifeLog().clear();
		}
		void TearDown() override { FUObjectArray::CollectGarbage(); }
	};
}

// At most one prefix letter goes, and only before an upper-case letter: UGA_ReconDrone becomes
// GA_ReconDrone, not ReconDrone.
TEST(ObjectClassTest, DerivesTheShortNameFromTheCppName)
{
	struct Case
	{
		const char* CppName;
		const char* Name;
	};
	const Case Cases[] = {
		{"UVornGameSettings", "VornGameSettings"},
		{"AActor", "Actor"},
		{"UObject", "Object"},
		{"UGA_ReconDrone", "GA_ReconDrone"},
		{"Umbrella", "Umbrella"}, // second letter lower case: no prefix to drop
	};
	for (const Case& C : Cases)
	{
		const UClass Class(C.CppName, nullptr, nullptr);
		EXPECT_EQ(Class.GetName(), C.Name) << C.CppName;
		EXPECT_EQ(Class.GetCppName(), C.CppName);
	}
}

// Lookup takes the C++ name, the short name or a script path, and ignores case. The module in a
// path does not decide the match, as two different modules lead to the same class. A path with no
// dot or with nothing after it finds nothing, and neither does a name with an extra letter.
TEST(ObjectClassTest, FindClassAcceptsEveryNameForm)
{
	struct Case
	{
		const char* Query;
		UClass* Expected;
	};
	const Case Cases[] = {
		{"UObjTestDerived", UObjTestDerived::StaticClass()},
		{"ObjTestDerived", UObjTestDerived::StaticClass()},
		{"/Script/VornEngineTests.ObjTestDerived", UObjTestDerived::StaticClass()},
		{"/Script/Korvandrel.UObjTestDerived", UObjTestDerived::StaticClass()},
		{"objtestderived", UObjTestDerived::StaticClass()},
		{"Object", UObject::StaticClass()},
		{"UObject", UObject::StaticClass()},
		{"ObjTestAbstract", UObjTestAbstract::StaticClass()},
		{"ObjTestMissing", nullptr},
		{"ObjTestDerivedX", nullptr},
		{"/Script/NoDot", nullptr},
		{"/Script/Module.", nullptr},
		{"", nullptr},
	};
	for (const Case& C : Cases) EXPECT_EQ(UClass::FindClass(C.Query), C.Expected) << C.Query;

	// Only membership is checked, because the list also holds classes this test knows nothing
	// about.
	const TArray<UClass*> All = UClass::GetAllClasses();
	EXPECT_NE(std::find(All.begin(), All.end(), UObjTestOther::StaticClass()), All.end());
}

TEST(ObjectClassTest, HierarchyAndCast)
{
	UClass* Base = UObjTestBase::StaticClass();
	UClass* Derived = UObjTestDerived::StaticClass();
	UClass* Other = UObjTestOther::StaticClass();

	EXPECT_EQ(UObject::StaticClass()->GetSuperClass(), nullptr);
	EXPECT_EQ(Derived->GetSuperClass(), Base);
	EXPECT_TRUE(Derived->IsChildOf(Derived));
	EXPECT_TRUE(Derived->IsChildOf(Base));
	EXPECT_TRUE(Derived->IsChildOf(UObject::StaticClass()));
	EXPECT_FALSE(Base->IsChildOf(Derived));
	EXPECT_FALSE(Derived->IsChildOf(Other));
	EXPECT_FALSE(Derived->IsChildOf(nullptr));

	// Unlike IsChildOf, which counts a class as its own child, this list leaves out the class
	// asked about.
	const TArray<UClass*> UnderBase = UClass::GetDerivedClasses(Base);
	EXPECT_NE(std::find(UnderBase.begin(), UnderBase.end(), Derived), UnderBase.end());
	EXPECT_EQ(std::find(UnderBase.begin(), UnderBase.end(), Base), UnderBase.end());
	EXPECT_EQ(std::find(UnderBase.begin(), UnderBase.end(), Other), UnderBase.end());

	// Held as UObject pointers so that the casts below must decide from the runtime class and not
	// from the static type.
	UObject* AsDerived = NewObject<UObjTestDerived>();
	UObject* AsBase = NewObject<UObjTestBase>();
	EXPECT_EQ(AsDerived->GetClass(), Derived);
	EXPECT_EQ(Cast<UObjTestBase>(AsDerived), AsDerived);     // up
	EXPECT_EQ(Cast<UObjTestDerived>(AsDerived), AsDerived);  // same
	EXPECT_EQ(Cast<UObjTestDerived>(AsBase), nullptr);       // down to what it is not
	EXPECT_EQ(Cast<UObjTestOther>(AsDerived), nullptr);      // unrelated
	EXPECT_EQ(Cast<UObjTestBase>(static_cast<UObject*>(nullptr)), nullptr);
	EXPECT_TRUE(AsDerived->IsA<UObject>());

	// A class outside the bound is not kept: it reads back as null, so code using Get has to
	// expect that.
	TSubclassOf<UObjTestBase> Accepts(Derived);
	TSubclassOf<UObjTestBase> Refuses(Other);
	EXPECT_EQ(Accepts.Get(), Derived);
	EXPECT_EQ(Refuses.Get(), nullptr);

	// Neither object has an outer whose collection would take it along, so each is marked by
	// itself.
	AsDerived->MarkAsGarbage();
	AsBase->MarkAsGarbage();
	FUObjectArray::CollectGarbage();
}

// A finished object answers and casts from the class it was made with, without asking its virtual class;
// while its base is being built or its derived part is gone, it must still answer as that virtual class
// does.
TEST(ObjectClassTest, AnObjectIsOfItsClassOnlyWhileItsClassStands)
{
	// Pairs a way to make a UObjTestDerived with a way to delete it. Destroy must have run the
	// destructor before it returns, since the answers are compared right after.
	struct FCase
	{
		const char* Way;
		UObjTestBase* (*Make)();
		void (*Destroy)(UObjTestBase&);
	};
	const FCase Cases[] = {
		{"collected", [] { return static_cast<UObjTestBase*>(NewObject<UObjTestDerived>()); },
			[](UObjTestBase& Object) {
				Object.MarkAsGarbage();
				EXPECT_TRUE(Object.IsA<UObjTestDerived>()) << "marked, before it goes";
				FUObjectArray::CollectGarbage();
			}},
		{"with its owner", [] { return static_cast<UObjTestBase*>(NewObject<UObjTestDerived>(NewObject<UObjTestOther>())); },
			[](UObjTestBase& Object) {
				// Only the owner is marked; the object under test has to go in the same collection
				// as its subobject.
				Object.GetOuter()->MarkAsGarbage();
				FUObjectArray::CollectGarbage();
			}},
		{"owned by a default object let go", [] { return static_cast<UObjTestBase*>(NewObject<UObjTestDerived>(UObjTestOther::StaticClass()->GetDefaultObject())); },
			[](UObjTestBase&) { UObjTestOther::StaticClass()->ResetDefaultObject(); }},
		{"a default object let go", [] { return static_cast<UObjTestBase*>(UObjTestDerived::StaticClass()->GetDefaultObject()); },
			[](UObjTestBase&) { UObjTestDerived::StaticClass()->ResetDefaultObject(); }},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Way);
		// Set before Make because the first answer is recorded inside the constructor. The last
		// case also needs UObjTestDerived to have no default object yet, as an existing one would
		// be handed back without a constructor call.
		UObjTestBase::ClassAskedAbout = UObjTestDerived::StaticClass();
		UObjTestBase::ClassAnswers.clear();
		UObjTestBase* Object = C.Make();
		ASSERT_NE(Object, nullptr);
		EXPECT_TRUE(Object->IsA<UObjTestDerived>());
		EXPECT_EQ(Cast<UObjTestDerived>(Object), Object);
		EXPECT_EQ(Cast<UObjTestOther>(Object), nullptr);
		C.Destroy(*Object);
		// Exactly two entries are allowed, one for each end of the object's life. The checks on
		// the finished object above say yes, so these must come from the half-built and
		// half-destroyed states.
		EXPECT_EQ(UObjTestBase::ClassAnswers, (TArray<FString>{"constructing no, no cast", "destroying no, no cast"}));
	}
	// Switches recording off again, so that objects in later tests do not add answers.
	UObjTestBase::ClassAskedAbout = nullptr;
}

// Creation that cannot succeed gives null: for an abstract class, for no class at all, and for a
// class that does not derive from the requested type.
TEST(ObjectClassTest, AbstractClassMakesNoObjects)
{
	UClass* Abstract = UObjTestAbstract::StaticClass();
	EXPECT_TRUE(Abstract->IsAbstract());
	EXPECT_EQ(NewObjectOfClass(nullptr, Abstract), nullptr);
	EXPECT_EQ(Abstract->GetDefaultObject(), nullptr);
	EXPECT_EQ(NewObjectOfClass(nullptr, nullptr), nullptr);
	EXPECT_EQ(NewObject<UObjTestBase>(nullptr, UObjTestOther::StaticClass()), nullptr); // not a UObjTestBase
}

TEST(ObjectClassTest, DefaultObjectIsBuiltOnceWithItsFlagBeforePostInit)
{
	UClass* Class = UObjTestSettings::StaticClass();
	// The default may already exist from earlier use. Dropping it first makes the next request
	// build one, so the count can be checked exactly.
	Class->ResetDefaultObject();
	const int32 Before = UObjTestSettings::Constructions;

	const UObjTestSettings* Default = GetDefault<UObjTestSettings>();
	ASSERT_NE(Default, nullptr);
	EXPECT_EQ(GetMutableDefault<UObjTestSettings>(), Default);
	EXPECT_EQ(Class->GetDefaultObject(), Default);
	// Three requests through different functions have been made by now, and only the first may
	// construct.
	EXPECT_EQ(UObjTestSettings::Constructions, Before + 1);
	EXPECT_TRUE(Default->IsTemplate());
	EXPECT_TRUE(Default->bSawDefaultFlag);

	// Only the class throws its default away; a garbage request leaves it alone.
	GetMutableDefault<UObjTestSettings>()->MarkAsGarbage();
	FUObjectArray::CollectGarbage();
	EXPECT_TRUE(IsValid(GetDefault<UObjTestSettings>()));

	// This deletes the object Default points to, so that pointer must not be read from here on.
	Class->ResetDefaultObject();
	const UObjTestSettings* Rebuilt = GetDefault<UObjTestSettings>();
	// One construction for the first default and one for the rebuilt one; the ignored garbage
	// request in between adds none.
	EXPECT_EQ(UObjTestSettings::Constructions, Before + 2);
	EXPECT_TRUE(Rebuilt->bSawDefaultFlag);

	UObjTestSettings* Instance = NewObject<UObjTestSettings>();
	EXPECT_FALSE(Instance->bSawDefaultFlag);
	EXPECT_FALSE(Instance->IsTemplate());
	Instance->MarkAsGarbage();
	FUObjectArray::CollectGarbage();
}

TEST_F(ObjectLifetimeTest, NewObjectNamesAndOwnsWhatItCreates)
{
	UObjTestBase* Owner = MakeBase(nullptr, "owner");
	UObjTestBase* First = MakeBase(Owner, "first", UObjTestDerived::StaticClass());
	UObjTestBase* Second = MakeBase(Owner, "second");
	UObjTestBase* Named = static_cast<UObjTestBase*>(NewObjectOfClass(Owner, UObjTestBase::StaticClass(), "Radio"));

	EXPECT_EQ(Owner->GetOuter(), nullptr);
	EXPECT_EQ(First->GetOuter(), Owner);
	EXPECT_EQ(First->OuterSeenByConstructor, Owner);
	EXPECT_EQ(First->GetClass(), UObjTestDerived::StaticClass());
	// Subobjects are listed in the order they were created, and a named one takes its place like
	// the others.
	EXPECT_EQ(Owner->GetSubobjects(), (TArray<UObject*>{First, Second, Named}));
	EXPECT_EQ(First->GetTypedOuter<UObjTestBase>(), Owner);

	// Generated names begin with the short name of the runtime class, so First gets
	// ObjTestDerived_ although MakeBase asks for UObjTestBase. Searching backwards from position 0
	// can match only at the start, so 0 means the prefix is there.
	EXPECT_EQ(First->GetName().rfind("ObjTestDerived_", 0), 0u) << First->GetName();
	EXPECT_EQ(Second->GetName().rfind("ObjTestBase_", 0), 0u) << Second->GetName();
	EXPECT_NE(Second->GetName(), Owner->GetName());
	EXPECT_EQ(Named->GetName(), "Radio");
	EXPECT_EQ(Second->NameSeenByPostInit, Second->GetName());
	EXPECT_EQ(Second->PostInitCalls, 1);

	EXPECT_EQ(First->GetWorld(), nullptr);
	UObjTestWorldHolder* WorldHolder = NewObject<UObjTestWorldHolder>();
	// The leaf is two levels below the holder, so GetWorld has to climb past "middle", which knows
	// no world itself.
	UObjTestBase* InWorld = MakeBase(MakeBase(WorldHolder, "middle"), "leaf");
	EXPECT_EQ(InWorld->GetWorld(), WorldHolder->GetWorld());
	// Marking the two top objects is enough: what they own goes with them when TearDown collects.
	WorldHolder->MarkAsGarbage();
	Owner->MarkAsGarbage();
}

TEST_F(ObjectLifetimeTest, WeakHandleReadsNullOnceMarkedAndAfterDeletion)
{
	// Other objects may be alive already, so live counts are compared with this baseline and not
	// with fixed numbers.
	const int32 LiveBefore = FUObjectArray::NumLiveObjects();
	UObjTestBase* Object = MakeBase(nullptr, "target");
	TWeakObjectPtr<UObjTestBase> Weak(Object);
	TObjectPtr<UObjTestBase> Ptr(Object);
	EXPECT_EQ(Weak.Get(), Object);
	EXPECT_NE(Object->GetSerialNumber(), 0u);
	EXPECT_EQ(FUObjectArray::NumLiveObjects(), LiveBefore + 1);

	Object->MarkAsGarbage();
	// The second request must change nothing, which the single BeginDestroy call below confirms.
	Object->MarkAsGarbage();
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_TRUE(Weak.IsStale());
	EXPECT_TRUE(Ptr == nullptr);
	EXPECT_FALSE(IsValid(Object));
	// The raw pointer may still be read here because marking frees no memory. After the collection
	// below it dangles, and only the handles are used.
	EXPECT_EQ(Object->BeginDestroyCalls, 1);
	EXPECT_EQ(LifeLog(), TArray<FString>{"BeginDestroy target"}); // still in memory until collected

	// The return value is the number of objects deleted, so collecting again with nothing marked
	// gives 0.
	EXPECT_EQ(FUObjectArray::CollectGarbage(), 1);
	EXPECT_EQ(LifeLog(), (TArray<FString>{"BeginDestroy target", "~target"}));
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_EQ(FUObjectArray::NumLiveObjects(), LiveBefore);
	EXPECT_EQ(FUObjectArray::CollectGarbage(), 0);
}

// Handles answer from the table alone: every way to the destruction request turns them null at once, a
// handle of any serial to such an object's slot reads null while the object still waits in memory, and
// the objects beside it read on as before.
TEST_F(ObjectLifetimeTest, HandlesReadNullFromTheDestructionRequestWhicheverWayItCame)
{
	struct FCase
	{
		const char* Way;
		void (*Request)(UObjTestBase&);
	};
	const FCase Cases[] = {
		{"marked as garbage", [](UObjTestBase& Object) { Object.MarkAsGarbage(); }},
		{"flag set", [](UObjTestBase& Object) { Object.SetFlags(RF_Transient | RF_BeginDestroyed); }},
		{"owner marked", [](UObjTestBase& Object) { Object.GetOuter()->MarkAsGarbage(); }},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Way);
		UObjTestBase* Owner = MakeBase(nullptr, "owner");
		UObjTestBase* Object = MakeBase(Owner, "target");
		UObjTestBase* Beside = MakeBase(Owner, "beside");
		const uint32 Index = Object->GetUniqueID();
		const uint32 Serial = Object->GetSerialNumber();
		const TWeakObjectPtr<UObjTestBase> Weak(Object), WeakBeside(Beside);
		// An unrelated flag must leave the handle alive. It also means that the "flag set" case
		// adds RF_BeginDestroyed to flags already partly set.
		Object->SetFlags(RF_Transient);
		ASSERT_EQ(Weak.Get(), Object);

		C.Request(*Object);
		EXPECT_TRUE(Object->IsBeingDestroyed());
		EXPECT_EQ(Weak.Get(), nullptr);
		EXPECT_TRUE(Weak.IsStale());
		// Tries the object's own serial, the 0 of an unset handle and a serial that does not
		// match; none may reach the dying object.
		for (const uint32 AnySerial : {Serial, 0u, Serial + 1}) EXPECT_EQ(FUObjectArray::Resolve(Index, AnySerial), nullptr) << AnySerial;
		// Marking the owner takes Beside down too, while the other two requests touch only Object,
		// so the expected value depends on the case.
		EXPECT_EQ(WeakBeside.Get(), Owner->IsBeingDestroyed() ? nullptr : Beside);
		EXPECT_EQ(TWeakObjectPtr<UObjTestBase>(Object).Get(), nullptr) << "a handle taken after the request";
		// Removes the owner and whatever is left under it; where the case has already marked the
		// owner, this is a harmless repeat.
		Owner->MarkAsGarbage();
		FUObjectArray::CollectGarbage();
		EXPECT_EQ(Weak.Get(), nullptr);
	}
}

TEST_F(ObjectLifetimeTest, UnsetHandlesReadNullWhateverTheTableHolds)
{
	// Slot 0 is the empty one that an unset handle names; a freed slot is empty too.
	UObjTestBase* Object = MakeBase(nullptr, "target");
	// Reset and Cleared both named a live object first, so clearing must bring them back to the
	// unset state and not merely hide the target.
	FWeakObjectPtr Reset(Object);
	Reset.Reset();
	FWeakObjectPtr Cleared(Object);
	Cleared = nullptr;
	const FWeakObjectPtr Handles[] = {FWeakObjectPtr(), FWeakObjectPtr(nullptr), Reset, Cleared};
	for (const FWeakObjectPtr& Handle : Handles)
	{
		EXPECT_EQ(Handle.Get(), nullptr);
		// Stale means that a handle's object has gone; a handle that names nothing is null without
		// being stale.
		EXPECT_FALSE(Handle.IsStale());
	}
	EXPECT_EQ(FUObjectArray::Resolve(0, 0), nullptr);
	const uint32 Index = Object->GetUniqueID();
	Object->MarkAsGarbage();
	FUObjectArray::CollectGarbage();
	// An empty slot must not be matched by serial 0, or an unset serial could find something
	// there.
	EXPECT_EQ(FUObjectArray::Resolve(Index, 0), nullptr) << "a freed slot";
}

TEST_F(ObjectLifetimeTest, ReusedSlotDoesNotReviveAnOldHandle)
{
	UObjTestBase* Old = MakeBase(nullptr, "old");
	const uint32 Index = Old->GetUniqueID();
	const uint32 OldSerial = Old->GetSerialNumber();
	FWeakObjectPtr OldHandle(Old);
	Old->MarkAsGarbage();
	FUObjectArray::CollectGarbage();

	UObjTestBase* New = MakeBase(nullptr, "new");
	// Everything below depends on the slot being shared. With a different index the old handle
	// would miss anyway and the serial check would prove nothing.
	ASSERT_EQ(New->GetUniqueID(), Index) << "the freed slot should be taken again";
	EXPECT_NE(New->GetSerialNumber(), OldSerial);
	EXPECT_NE(New->GetSerialNumber(), 0u);
	EXPECT_EQ(OldHandle.Get(), nullptr);
	EXPECT_EQ(FUObjectArray::Resolve(Index, OldSerial), nullptr);
	EXPECT_EQ(FWeakObjectPtr(New).Get(), New);
	// Both handles name the same slot, so they differ by serial alone and comparison has to
	// include it.
	EXPECT_NE(FWeakObjectPtr(New), OldHandle);
	New->MarkAsGarbage();
}

TEST_F(ObjectLifetimeTest, CollectingAnOwnerDeletesItsSubobjectsFirst)
{
	UObjTestBase* Owner = MakeBase(nullptr, "owner");
	UObjTestBase* Child = MakeBase(Owner, "child");
	UObjTestBase* Grandchild = MakeBase(Child, "grandchild");
	UObjTestBase* Sibling = MakeBase(Owner, "sibling");
	TWeakObjectPtr<UObjTestBase> WeakGrandchild(Grandchild), WeakSibling(Sibling);

	// A subobject alone leaves its owner's lists; the owner lives on.
	Sibling->MarkAsGarbage();
	EXPECT_EQ(FUObjectArray::CollectGarbage(), 1);
	EXPECT_EQ(Owner->GetSubobjects(), (TArray<UObject*>{Child}));
	EXPECT_FALSE(WeakSibling.IsValid());
	EXPECT_TRUE(IsValid(Owner));
	// Drops the sibling's entries, so that the list expected below covers only the owner's
	// destruction.
	LifeLog().clear();

	Owner->MarkAsGarbage();
	EXPECT_FALSE(WeakGrandchild.IsValid()); // what it owns reads null at once too
	EXPECT_EQ(FUObjectArray::CollectGarbage(), 3);
	// BeginDestroy runs from the owner downwards, but deletion runs from the deepest subobject
	// upwards, so an object's outer still exists while its destructor runs.
	EXPECT_EQ(LifeLog(), (TArray<FString>{"BeginDestroy owner", "BeginDestroy child", "BeginDestroy grandchild",
							 "~grandchild", "~child", "~owner"}));
}

TEST_F(ObjectLifetimeTest, OwnerAndSubobjectMarkedTogetherAreDeletedOnce)
{
	UObjTestBase* Owner = MakeBase(nullptr, "owner");
	UObjTestBase* Child = MakeBase(Owner, "child");
	// Marking the child first means the owner's request meets a subobject already being destroyed,
	// which must be neither notified nor deleted again.
	Child->MarkAsGarbage();
	Owner->MarkAsGarbage();
	EXPECT_EQ(FUObjectArray::CollectGarbage(), 2);
	EXPECT_EQ(std::count(LifeLog().begin(), LifeLog().end(), "~child"), 1);
	EXPECT_EQ(std::count(LifeLog().begin(), LifeLog().end(), "BeginDestroy child"), 1);
}

TEST_F(ObjectLifetimeTest, SoftPointerLoadsThroughTheInstalledLoader)
{
	TSoftObjectPtr<UObjTestBase> Soft("/Game/Test/DA_Radio.DA_Radio");
	// This holds only while no loader is installed, so a test that installs one has to remove it
	// again.
	EXPECT_EQ(Soft.LoadSynchronous(), nullptr); // no loader: missing
	EXPECT_TRUE(Soft.IsPending());

	UObjTestBase* Asset = MakeBase(nullptr, "asset");
	UObjTestOther* WrongClass = NewObject<UObjTestOther>();
	int32 Loads = 0;
	// The loader captures this test's locals by reference, so it must be removed before they go
	// out of scope.
	FSoftObjectLoader::SetLoader([&](const FSoftObjectPath& Path, UClass*) -> UObject* {
		++Loads;
		// Any other asset name yields an object of an unrelated class, which LoadSynchronous must
		// turn into null instead of returning it under the wrong type.
		return Path.GetAssetName() == "DA_Radio" ? static_cast<UObject*>(Asset) : WrongClass;
	});
	EXPECT_EQ(Soft.LoadSynchronous(), Asset);
	EXPECT_EQ(Soft.LoadSynchronous(), Asset);
	EXPECT_EQ(Loads, 1); // cached
	EXPECT_EQ(TSoftObjectPtr<UObjTestBase>("/Game/Test/DA_Other.DA_Other").LoadSynchronous(), nullptr);

	Asset->MarkAsGarbage();
	EXPECT_EQ(Soft.Get(), nullptr);
	EXPECT_EQ(Soft.LoadSynchronous(), nullptr); // the loader hands back a dying object: missing
	// Takes out the loader while its captured locals still exist, and leaves later tests without
	// one.
	FSoftObjectLoader::SetLoader(nullptr);
	WrongClass->MarkAsGarbage();
}
