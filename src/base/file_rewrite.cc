#include "src/base/file_rewrite.h"

#include <cerrno>
#include <utility>

#include "src/base/old_content.h"

namespace prask {
namespace {

constexpr size_t kReadBlock = 1 << 16;

}  // namespace

// Passes every write on to the temporary file and to the comparison with
// the old content (none for a new file).
class FileRewrite::ComparedOutput final : public OutputFile {
 public:
  ComparedOutput(OutputFile& out, OldContent* old) : out_(out), old_(old) {}
  Status Write(std::string_view data) override {
    if (old_ != nullptr) old_->Compare(data);
    return out_.Write(data);
  }
  Status WriteBlock(ByteBlock* block) override {
    if (old_ != nullptr) old_->Compare(block->view());
    return out_.WriteBlock(block);
  }
  Status Flush() override { return out_.Flush(); }
  Status Close() override { return out_.Close(); }
  std::string_view LineEnd() const override { return out_.LineEnd(); }

 private:
  OutputFile& out_;
  OldContent* old_;
};

namespace {

// Stores in *why what keeps `identity` (found under a target's name, or not,
// with `looked`) from being replaced; false when nothing does. A name that
// cannot be looked at for another reason counts as one where nothing
// stands: the steps that need the file say why.
bool KeptFromReplacing(const Status& looked, const FileIdentity& identity, Failure* why) {
  if (!looked.ok) {
    *why = looked.failure;
    return looked.failure == Failure::kLinkNotFollowed;
  }
  // A folder is left to the steps that open it, which have their own words.
  *why = Failure::kNotRegular;
  return identity.exists && !identity.regular && !identity.directory;
}

}  // namespace

bool FileRewrite::MayReplace(FileSystem& fs, const std::string& target, RewriteObserver* observer) {
  FileIdentity identity;
  const Status looked = fs.Identify(target, &identity);
  Failure why;
  if (!KeptFromReplacing(looked, identity, &why)) return true;
  if (observer != nullptr) observer->Refused(why, target, looked.error);
  return false;
}

FileRewrite::FileRewrite(FileSystem& fs, std::string target, RewriteObserver* observer)
    : fs_(fs), target_(std::move(target)), observer_(observer != nullptr ? observer : &quiet_) {
  old_name_ = target_;
  // Nothing is locked or made for a file that is not to be replaced.
  if (!MayReplace(fs_, target_, observer_)) {
    refused_ = true;
    return;
  }
  // Where the system gives no lock, the rewrite goes on unguarded, as it
  // would without one; but then a temporary file of the target may be a
  // live run's, and stays.
  const LockWaitNotice notice = [this](const std::string& folder) { observer_->Waiting(folder); };
  if (fs_.LockForRewrite(target_, notice, &lock_).ok && lock_ != nullptr) fs_.RemoveLeftovers(target_);
  refused_ = !LookAtTarget();
}

bool FileRewrite::LookAtTarget() {
  const Status looked = fs_.Identify(target_, &identity_);
  Failure why;
  if (KeptFromReplacing(looked, identity_, &why)) {
    observer_->Refused(why, target_, looked.error);
    return false;
  }
  if (!looked.ok) identity_ = FileIdentity();
  target_exists_ = identity_.exists;
  return true;
}

FileRewrite::~FileRewrite() {
  // The old content is closed before the temporary file goes, and both
  // before the lock.
  if (old_ != nullptr) old_->Close();
  out_.reset();
  replacement_.reset();
  // A rewrite that failed gives up a backup made only for its own time:
  // the target still holds that content.
  if (!in_place_) DropBackup();
  backup_mark_.reset();
}

Status FileRewrite::ReadTarget(std::unique_ptr<ByteReader>* reader) {
  if (refused_) return Status::FromErrno(EPERM);
  return fs_.OpenBytes(target_, reader);
}

Status FileRewrite::ReadTarget(std::string* data) {
  data->clear();
  std::unique_ptr<ByteReader> reader;
  Status status = ReadTarget(&reader);
  for (size_t count = 1; status.ok && count > 0;) {
    const size_t at = data->size();
    data->resize(at + kReadBlock);
    status = reader->Read(&(*data)[at], kReadBlock, &count);
    data->resize(at + (status.ok ? count : 0));
  }
  return status;
}

bool FileRewrite::MakeBackup(const BackupPlan& plan, BackupOutcome* outcome) {
  *outcome = BackupOutcome::kNone;
  if (refused_) return false;
  const std::string& name = plan.name;
  if (plan.policy == BackupPolicy::kNone || name.empty() || !target_exists_) return true;
  // Making a backup of a file under its own name would first remove it.
  if (name == target_ || fs_.IsOnlyNameOf(name, target_)) {
    *outcome = BackupOutcome::kOwnName;
    return true;
  }
  if (fs_.NameTaken(name)) {
    if (plan.policy == BackupPolicy::kIfNameFree) {
      *outcome = BackupOutcome::kNameInUse;
      return true;
    }
    observer_->Starting(RewriteStep::kRemoveOlderBackup, name);
    Status removed = fs_.Remove(name);
    if (!removed.ok) {
      observer_->Failed(RewriteStep::kRemoveOlderBackup, name, removed);
      return false;
    }
  }
  observer_->Starting(RewriteStep::kMakeBackup, name);
  if (!fs_.Link(target_, name).ok) {
    Status copied = fs_.Copy(target_, name);
    if (!copied.ok) {
      observer_->Failed(RewriteStep::kMakeBackup, name, copied);
      return false;
    }
  }
  backup_ = name;
  keep_backup_ = plan.keep;
  if (!keep_backup_) backup_mark_ = fs_.RemoveIfInterrupted(backup_);
  old_name_ = name;
  *outcome = BackupOutcome::kMade;
  return true;
}

bool FileRewrite::OpenOldLines(LineReader** lines) {
  *lines = nullptr;
  Status opened = target_exists_ ? Old()->OpenLines(lines) : Status::FromErrno(ENOENT);
  if (!opened.ok) {
    observer_->Failed(RewriteStep::kReadOld, old_name_, opened);
    return false;
  }
  return true;
}

bool FileRewrite::Begin() {
  if (refused_) return false;
  observer_->Starting(RewriteStep::kBegin, target_);
  Status begun = fs_.BeginReplace(target_, &replacement_);
  if (!begun.ok) {
    replacement_.reset();
    observer_->Failed(RewriteStep::kBegin, target_, begun);
    return false;
  }
  out_ = std::make_unique<ComparedOutput>(replacement_->out(), Old());
  return true;
}

OutputFile& FileRewrite::out() { return *out_; }

bool FileRewrite::Commit(bool* unchanged) {
  const bool same = old_ != nullptr && old_->Same();
  // The old content is closed before the new file takes its name: Windows
  // refuses to replace a file that is still open.
  if (old_ != nullptr) old_->Close();
  if (same) {
    out_.reset();
    replacement_.reset();
    in_place_ = true;
  } else {
    observer_->Starting(RewriteStep::kCommit, target_);
    const Status committed = replacement_->Commit(identity_);
    in_place_ = committed.ok || committed.failure == Failure::kFlushFailed;
    if (in_place_) {
      const NotKept not_kept = replacement_->not_kept();
      if (not_kept.owner || not_kept.attributes) observer_->NotKeptOf(target_, not_kept);
    }
    if (!committed.ok) {
      if (committed.failure == Failure::kFlushFailed) {
        // The old content may be all that survives a crash now.
        keep_backup_ = true;
        backup_mark_.reset();
        observer_->Refused(committed.failure, replacement_->folder(), committed.error);
      } else if (committed.failure == Failure::kChanged) {
        observer_->Refused(committed.failure, target_, committed.error);
      } else {
        observer_->Failed(RewriteStep::kCommit, target_, committed);
      }
      return false;
    }
  }
  DropBackup();
  if (unchanged != nullptr) *unchanged = same;
  return true;
}

bool FileRewrite::ReplaceWith(std::string_view content, bool* unchanged) {
  if (OldContent* old = Old()) {
    old->Compare(content);
    if (old->Same()) {
      old->Close();
      in_place_ = true;
      DropBackup();
      if (unchanged != nullptr) *unchanged = true;
      return true;
    }
  }
  if (!Begin()) return false;
  // The comparison is over: the content differs.
  out_->Write(content);
  return Commit(unchanged);
}

OldContent* FileRewrite::Old() {
  if (!target_exists_) return nullptr;
  if (old_ == nullptr) {
    old_ = std::make_unique<OldContent>([this](std::unique_ptr<ByteReader>* reader) { return OpenOld(reader); });
  }
  return old_.get();
}

Status FileRewrite::OpenOld(std::unique_ptr<ByteReader>* reader) { return fs_.OpenBytes(old_name_, reader); }

void FileRewrite::DropBackup() {
  if (backup_.empty() || keep_backup_) return;
  observer_->Starting(RewriteStep::kRemoveBackup, backup_);
  fs_.Remove(backup_);
  backup_.clear();
  backup_mark_.reset();
}

}  // namespace prask
