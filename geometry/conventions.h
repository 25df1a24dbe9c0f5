#pragma once
// Conventions of the roof geometry: tolerances, orientation and the size of
// the work arrays. Every geometry routine takes its limits from here.
//
// Model coordinates: x right, y up on the plan, z up, in feet. A plane
// polygon runs clockwise seen from above, starts at its lowest level edge and
// has a normal with z <= 0. An outline that keeps its inside is clockwise;
// one whose inside goes (a cutout, a dormer's footprint) counter-clockwise.
#include <cstddef>

namespace geom {

// Two model points, or two components of unit vectors, coincide within this.
inline constexpr double EPS = 0.0001;

// Unit directions whose dot product exceeds this (in absolute value) are
// parallel; a corner whose dot product lies strictly between -PARALLEL_COS
// and PARALLEL_COS is a real corner.
inline constexpr double PARALLEL_COS = 0.9999;

// Shortest cut segment kept when planes are cut to an outline, and the
// least overlap of two edges that counts (feet).
inline constexpr double LEAST_KEPT_SEGMENT = 0.001;
// Shortest cut line kept by the trimming pass (feet).
inline constexpr double LEAST_CUT_LINE = 0.0005;
// Vertices closer than this are merged by pruning (feet).
inline constexpr double PRUNE_DISTANCE = 0.001;

// An edge is level when |dz| / length < LEVEL_RATIO and steep when it
// exceeds STEEP_RATIO; rotate_to_low_edge uses the absolute EPS on dz.
inline constexpr double LEVEL_RATIO = 0.01;
inline constexpr double STEEP_RATIO = 0.1;

// Plane operations work on at most this many vertices (and plan outlines
// are read into buffers of this many points). A larger input is refused
// with a message, see refuse_oversize.
inline constexpr std::size_t MAX_VERTICES = 500;

// Degree and radian factors.
inline constexpr double DEG_TO_RAD = 0.017453292519943295;
inline constexpr double RAD_TO_DEG = 57.29577951308232;

// True (after showing "ERROR(<routine>): More than 500 vertices." once)
// when count exceeds MAX_VERTICES; the caller then leaves its input as it
// was.
bool refuse_oversize(const char* routine, std::size_t count);

// Work room kept on a thread between calls (its user declares it
// thread_local), so that a routine called for every strip of a layout does
// not allocate anew. A call made while the room is in use (from within a
// message shown midway) works in room of its own.
template <class T>
struct KeptRoom {
    T room{};
    bool taken = false;
};

template <class T>
class RoomInUse {
public:
    explicit RoomInUse(KeptRoom<T>& kept) : kept_(kept.taken ? nullptr : &kept)
    {
        if (kept_)
            kept_->taken = true;
    }
    ~RoomInUse()
    {
        if (kept_)
            kept_->taken = false;
    }
    RoomInUse(const RoomInUse&) = delete;
    RoomInUse& operator=(const RoomInUse&) = delete;
    T& get() { return kept_ ? kept_->room : own_; }

private:
    KeptRoom<T>* kept_;
    T own_{};
};

}  // namespace geom
