/*
 * Pairs each update failure with a constant text code, so that code can branch on the enumerator
 * while snapshots and stored preferences carry the text.
 */
#pragma once
// The update error codes: what the update steps fail with, and (through `to_string`) the exact
// text the page reads and the preferences store. Never translated.
#include <string_view>

namespace tarnwey::update {

// A new failure needs both an enumerator here and a case in to_string.
enum class UpdateError {
  disabled,
  busy,
  check_failed,
  download_failed,
  manifest_invalid,
  signature_invalid,
  cancelled,
  save_failed,
  service_unavailable,
  tasks_pending,
  shutdown_failed,
  backup_failed,
  backup_cleanup_failed,
  install_failed,
  install_incomplete,
};

// The views point at string literals and stay valid for the whole run. With no default label, a
// compiler that warns about enum switches can point out a missing case.
constexpr std::string_view to_string(UpdateError error) {
  switch (error) {
    case UpdateError::disabled: return "update_disabled";
    case UpdateError::busy: return "update_busy";
    case UpdateError::check_failed: return "update_check_failed";
    case UpdateError::download_failed: return "update_download_failed";
    case UpdateError::manifest_invalid: return "update_manifest_invalid";
    case UpdateError::signature_invalid: return "update_signature_invalid";
    case UpdateError::cancelled: return "update_cancelled";
    case UpdateError::save_failed: return "update_save_failed";
    case UpdateError::service_unavailable: return "update_service_unavailable";
    case UpdateError::tasks_pending: return "update_tasks_pending";
    case UpdateError::shutdown_failed: return "update_shutdown_failed";
    case UpdateError::backup_failed: return "update_backup_failed";
    case UpdateError::backup_cleanup_failed: return "update_backup_cleanup_failed";
    case UpdateError::install_failed: return "update_install_failed";
    case UpdateError::install_incomplete: return "update_install_incomplete";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "update_install_failed";
}

}  // namespace tarnwey::update
