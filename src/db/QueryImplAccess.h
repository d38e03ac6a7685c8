#pragma once

#include "db/QueryImpl.h"

namespace norva::db {
namespace {

// The dataset's implementation is private to it; an explicit instantiation may name a private
// member, which lets units of the layer work on the stored cells without widening Query's
// public interface (every screen includes Query.h).
struct ImplTag {};
auto implOf(ImplTag, const Query& q);
template <auto Member>
struct ImplAccess {
    friend auto implOf(ImplTag, const Query& q) { return (q.*Member).get(); }
};
template struct ImplAccess<&Query::d_>;

} // namespace
} // namespace norva::db
