/* A file system whose one file, "haengt.rtf", never answers a read: what a hung network or FUSE
 * mount does. Usage: hangfs MOUNTPOINT (stays in the foreground until killed). */
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fuse.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char fileName[] = "/haengt.rtf";

static int hangGetattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, fileName) == 0) {
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        st->st_size = 64;
        return 0;
    }
    return -ENOENT;
}

static int hangOpen(const char* path, struct fuse_file_info* fi)
{
    (void)fi;
    return strcmp(path, fileName) == 0 ? 0 : -ENOENT;
}

static int hangRead(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* fi)
{
    (void)path, (void)buffer, (void)size, (void)offset, (void)fi;
    for (;;)
        pause();
    return 0;
}

int main(int argc, char* argv[])
{
    static const struct fuse_operations operations = {
        .getattr = hangGetattr,
        .open = hangOpen,
        .read = hangRead,
    };
    if (argc != 2)
        return 2;
    char* args[] = {argv[0], "-f", "-s", argv[1], NULL};
    return fuse_main(4, args, &operations, NULL);
}
