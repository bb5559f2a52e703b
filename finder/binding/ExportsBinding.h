#pragma once
// SearchLibrary over the C exports: turns each request into a context the
// library hands back with its completion, and posts the completion to the
// dispatcher.
//
// Each request's context lives on its own (not inside the binding) until its
// completion has been posted, so a completion may arrive at any time, on any
// thread, before or after the export returns. Destroying the binding ends the
// library first, so no completion can outlive it; the dispatcher must outlive
// the binding.

#include <memory>

#include "common/Dispatcher.h"
#include "finder/binding/LibraryExports.h"
#include "finder/binding/SearchLibrary.h"

namespace finder::binding {

class ExportsBinding final : public SearchLibrary {
public:
    ExportsBinding(LibraryExports& exports, common::Dispatcher& dispatcher);
    ~ExportsBinding() override;
    ExportsBinding(const ExportsBinding&) = delete;
    ExportsBinding& operator=(const ExportsBinding&) = delete;

    void setDuration(int duration) override;
    int search(const RequesterToken& requester, SearchDoneFn done) override;
    SearchResults lastResults() const override;
    void setup(const kovra::RecordFields& record, const RequesterToken& requester,
               SetupDoneFn done) override;
    bool setCredentials(std::string_view user, std::string_view password) override;
    bool hasCredentialsExport() const override;
    void destroy() override;

    struct Shared;
    struct Request;

private:
    void track(const std::shared_ptr<Request>& request);
    int startSearch(std::weak_ptr<const void> requester, SearchDoneFn done);

    LibraryExports& m_exports;
    common::Dispatcher& m_dispatcher;
    std::shared_ptr<Shared> m_shared;
    bool m_destroyed = false;
};

}  // namespace finder::binding
