/* What the portable test fixtures use of POSIX and the Windows C runtime
 * lacks. Included ahead of each fixture source in the Windows build. */
#ifndef DORVANE_WIN32_TESTS_POSIX_COMPAT_H_
#define DORVANE_WIN32_TESTS_POSIX_COMPAT_H_

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces the trailing "XXXXXX" of pattern with characters that make a
 * name no file has, creates that folder and returns
 * pattern; NULL with errno set when it could not. */
char* mkdtemp(char* pattern);

#ifdef __cplusplus
}
#endif

#endif /* DORVANE_WIN32_TESTS_POSIX_COMPAT_H_ */
