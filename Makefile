# Convenience wrappers; everything real lives in scripts/.
.PHONY: test demo build clean
build:
	scripts/setup.sh
	scripts/build.sh
test:
	scripts/test.sh
demo:
	scripts/demo.sh
clean:
	rm -rf build build-asan
